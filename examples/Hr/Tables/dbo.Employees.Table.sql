CREATE TABLE dbo.Employees
(
    EmployeeId    int           NOT NULL IDENTITY(1, 1),
    FullName      nvarchar(200) NOT NULL,
    DepartmentId  int           NOT NULL,
    HiredOn       date          NOT NULL,
    CONSTRAINT PK_Employees PRIMARY KEY (EmployeeId),
    CONSTRAINT FK_Employees_Departments FOREIGN KEY (DepartmentId) REFERENCES dbo.Departments (DepartmentId)
);
GO
