CREATE FUNCTION dbo.YearsOfService (@HireDate date)
RETURNS int
AS
BEGIN
    RETURN DATEDIFF(year, @HireDate, SYSDATETIME());
END;
GO
