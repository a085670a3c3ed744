CREATE TABLE dbo.Orders
(
    OrderId     int       NOT NULL IDENTITY(1, 1),
    CustomerId  int       NOT NULL,
    SalesRepId  int       NULL,
    OrderDate   datetime2 NOT NULL,
    CONSTRAINT PK_Orders PRIMARY KEY (OrderId),
    CONSTRAINT FK_Orders_Customer FOREIGN KEY (CustomerId) REFERENCES dbo.Customer (CustomerId)
);
GO
-- SalesRepId holds an EmployeeId of Hr.dbo.Employees; foreign keys do not cross databases.
