CREATE TABLE dbo.Departments
(
    DepartmentId  int           NOT NULL IDENTITY(1, 1),
    Name          nvarchar(100) NOT NULL,
    CONSTRAINT PK_Departments PRIMARY KEY (DepartmentId)
);
GO
