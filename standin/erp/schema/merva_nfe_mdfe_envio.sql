-- What the document managers read and write on the companies' parameters and the notes when they
-- build and send fiscal documents, and the technical notes' validity.

-- The responsible technician of the company's fiscal documents (the CSRT identifier and its switch
-- are in merva_nfe_nativo_contingencia.sql; the CSRT itself is a secret kept outside the database).
ALTER TABLE MERVA_NFE.PARAMETROS ADD CNPJ_RESP_TECNICO VARCHAR2(14);
ALTER TABLE MERVA_NFE.PARAMETROS ADD NOME_RESP_TECNICO VARCHAR2(60);
ALTER TABLE MERVA_NFE.PARAMETROS ADD EMAIL_RESP_TECNICO VARCHAR2(60);
ALTER TABLE MERVA_NFE.PARAMETROS ADD FONE_RESP_TECNICO VARCHAR2(14);

-- The TX2 a note was sent as.
ALTER TABLE MERVA_NFE.NOTA_FISCAL ADD ARQUIVO_TX2 CLOB;

-- From when a technical note of the tax authority (code "2021.001", version) applies to a
-- document model ("58") in an environment ("P" production, "H" homologation): a row of the
-- company, else a row without company (MERVA_PDV.DATAVIGENCIANOTATECNICA).
CREATE TABLE MERVA_PDV.NOTA_TECNICA_VIGENCIA (
  CODIGO_TECNICO   VARCHAR2(10) NOT NULL,
  VERSAO           REAL NOT NULL,
  MODELO_DOCUMENTO VARCHAR2(2) NOT NULL,
  AMBIENTE         VARCHAR2(1) NOT NULL,
  CODIGO_EMPRESA   INTEGER,
  DATA_VIGENCIA    DATE NOT NULL
);
