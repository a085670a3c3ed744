CREATE FUNCTION dbo.Headcount (@DepartmentId int)
RETURNS int
AS
BEGIN
    RETURN (SELECT COUNT(*) FROM dbo.Employees WHERE DepartmentId = @DepartmentId);
END;
GO
