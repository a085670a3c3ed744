CREATE FUNCTION dbo.OrderTotal (@OrderId int)
RETURNS decimal(12,2)
AS
BEGIN
    RETURN (SELECT SUM(l.Quantity * l.UnitPrice) FROM dbo.OrderLines AS l WHERE l.OrderId = @OrderId);
END;
GO
