CREATE TABLE dbo.Products
(
    ProductId  int           NOT NULL IDENTITY(1, 1),
    Name       nvarchar(100) NOT NULL,
    UnitPrice  decimal(10,2) NOT NULL,
    CONSTRAINT PK_Products PRIMARY KEY (ProductId)
);
GO
