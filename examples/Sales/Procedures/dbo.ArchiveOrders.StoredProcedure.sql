CREATE PROCEDURE dbo.ArchiveOrders
    @Before datetime2
AS
-- Customer rows are kept; only their orders move.
SELECT o.OrderId INTO #Orders FROM [dbo].[Orders] AS o WHERE o.OrderDate < @Before;

INSERT INTO Archive.dbo.Orders SELECT * FROM dbo.Orders WHERE OrderId IN (SELECT OrderId FROM #Orders);

DECLARE @sql nvarchar(max) = N'DELETE FROM dbo.OrderLines WHERE OrderId IN (SELECT OrderId FROM #Orders)';
EXEC sp_executesql @sql;

IF @@ROWCOUNT = 0 RAISERROR('No Products were archived', 10, 1);
EXEC dbo.ShipOrder @OrderId = NULL;
GO
