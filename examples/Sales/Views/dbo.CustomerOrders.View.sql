CREATE VIEW dbo.CustomerOrders
AS
SELECT c.CustomerId, c.Name, o.OrderId, o.OrderDate, dbo.OrderTotal(o.OrderId) AS Total
FROM dbo.Customer AS c
JOIN dbo.Orders AS o ON o.CustomerId = c.CustomerId;
GO
