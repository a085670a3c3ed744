CREATE PROCEDURE dbo.AddOrderLine
    @OrderId int, @ProductId int, @Quantity int
AS
INSERT INTO dbo.OrderLines (OrderId, LineNo, ProductId, Quantity, UnitPrice)
SELECT @OrderId, ISNULL(MAX(l.LineNo), 0) + 1, p.ProductId, @Quantity, p.UnitPrice
FROM dbo.Products AS p
LEFT JOIN dbo.OrderLines AS l ON l.OrderId = @OrderId
WHERE p.ProductId = @ProductId
GROUP BY p.ProductId, p.UnitPrice;
GO
