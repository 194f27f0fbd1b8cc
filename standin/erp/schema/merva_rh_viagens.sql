-- MERVA_RH: a driver's or an assistant's code at the Trafegus monitoring service.
ALTER TABLE MERVA_RH.FUNCIONARIO ADD ID_MOTORISTA_TRAFEGUS VARCHAR2(64);
