-- An order that delivers again what a previous load list did not ('S'); both managers' romaneio
-- pages show it and count the ticked ones.
ALTER TABLE MERVA_VEN.PEDIDO ADD REENTREGA VARCHAR2(1);
