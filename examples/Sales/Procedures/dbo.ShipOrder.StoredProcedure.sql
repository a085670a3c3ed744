CREATE PROCEDURE dbo.ShipOrder
    @OrderId int
AS
IF @OrderId IS NULL
    EXEC dbo.ArchiveOrders @Before = '2000-01-01';
ELSE
    EXEC(N'UPDATE dbo.Orders SET OrderDate = SYSDATETIME() WHERE OrderId = ' + CAST(@OrderId AS nvarchar(12)));
GO
