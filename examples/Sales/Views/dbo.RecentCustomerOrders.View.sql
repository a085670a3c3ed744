CREATE VIEW Reporting.RecentCustomerOrders
AS
/* Built on the view dbo.CustomerOrders, /* itself over dbo.Orders */ so it stays in step. */
SELECT co.CustomerId, co.Name, co.OrderId, co.Total
FROM [Sales].[dbo].[CustomerOrders] AS co
WHERE co.OrderDate >= DATEADD(month, -1, SYSDATETIME());
GO
