CREATE TABLE dbo.Customer
(
    CustomerId  int           NOT NULL IDENTITY(1, 1),
    Name        nvarchar(100) NOT NULL,
    Email       nvarchar(200) NULL,
    CONSTRAINT PK_Customer PRIMARY KEY (CustomerId)
);
GO
