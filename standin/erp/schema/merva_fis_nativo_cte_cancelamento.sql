-- How often the ERP's cancellation routine ran for a CT-e (its side effects must happen once).
ALTER TABLE MERVA_FIS.CTE ADD CANCELAMENTOS_ERP INTEGER;
