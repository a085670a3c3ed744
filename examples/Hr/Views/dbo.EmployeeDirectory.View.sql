CREATE VIEW dbo.EmployeeDirectory
AS
SELECT e.EmployeeId, e.FullName, d.Name AS Department
FROM dbo.Employees AS e
JOIN dbo.Departments AS d ON d.DepartmentId = e.DepartmentId;
GO
