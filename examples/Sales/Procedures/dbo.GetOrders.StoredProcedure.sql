CREATE PROCEDURE dbo.GetOrders
    @CustomerId int
AS
SELECT o.OrderId, o.OrderDate, dbo.OrderTotal(o.OrderId) AS Total, e.FullName AS SalesRep
FROM dbo.Orders AS o
LEFT JOIN Hr.dbo.Employees AS e ON e.EmployeeId = o.SalesRepId
WHERE o.CustomerId = @CustomerId
ORDER BY o.OrderDate DESC;
GO
