CREATE TABLE dbo.OrderLines
(
    OrderId    int           NOT NULL,
    LineNo     int           NOT NULL,
    ProductId  int           NOT NULL,
    Quantity   int           NOT NULL,
    UnitPrice  decimal(10,2) NOT NULL,
    CONSTRAINT PK_OrderLines PRIMARY KEY (OrderId, LineNo),
    CONSTRAINT FK_OrderLines_Orders FOREIGN KEY (OrderId) REFERENCES dbo.Orders (OrderId),
    CONSTRAINT FK_OrderLines_Products FOREIGN KEY (ProductId) REFERENCES dbo.Products (ProductId)
);
GO
