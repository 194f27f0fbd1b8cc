-- MERVA_VEN: the templates chosen per company (the service contract of subcontracted trips) and
-- per payer (the carrier's declaration), after merva_ven_mdfe.sql.
ALTER TABLE MERVA_VEN.PARAMETROS ADD ID_MODELO_DOCUMENTO_CONTRATO INTEGER;

CREATE TABLE MERVA_VEN.DOCUMENTOS_TRANSPORTADORA (
  CODIGO_EMPRESA      INTEGER NOT NULL,
  ID_ENTIDADE         INTEGER NOT NULL,
  ID_MODELO_DOCUMENTO INTEGER NOT NULL
);
