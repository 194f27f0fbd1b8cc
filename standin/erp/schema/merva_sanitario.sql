-- MERVA: the configuration of the sanitary certificates and transit guides (after merva.sql).
-- The layout of each paper (a layout routine's name), the billing method ("METODO_C" moves the
-- totals), and the plant printed on the papers, with its inspection registration.
ALTER TABLE MERVA.CONFIG_MERVA ADD IMPRIME_GUIA_TRANSITO VARCHAR2(60);
ALTER TABLE MERVA.CONFIG_MERVA ADD IMPRIME_CERTIFICADO_INSPECAO VARCHAR2(60);
ALTER TABLE MERVA.CONFIG_MERVA ADD CALCULO_FATURAMENTO VARCHAR2(20);
ALTER TABLE MERVA.CONFIG_MERVA ADD PLANTA_CERTIFICADO VARCHAR2(60);
ALTER TABLE MERVA.CONFIG_MERVA ADD REGISTRO_PLANTA_CERTIFICADO VARCHAR2(30);
