-- CT-e number disabling: the ranges the authority accepted, per emitter (a transporter entity).
-- CODIGO_EMPRESA is the company the range was typed for; NUMERO_PROTOCOLO the authority's.
CREATE TABLE MERVA_FIS.CTE_INUTILIZACAO (
  ID_CTE_INUTILIZACAO INTEGER PRIMARY KEY,
  SERIE               VARCHAR2(3),
  NUMERO_INICIAL      INTEGER,
  NUMERO_FINAL        INTEGER,
  MOTIVO              VARCHAR2(255),
  DATA_CRIACAO        DATE,
  USUARIO_CRIACAO     VARCHAR2(30),
  NUMERO_PROTOCOLO    VARCHAR2(30),
  CODIGO_EMPRESA      INTEGER,
  ID_ENTIDADE_EMIT    INTEGER  -- MERVA_VEN.ENTIDADE
);
CREATE SEQUENCE MERVA_FIS.SQ_CTE_INUTILIZACAO START WITH 1;

-- 1: the carrier issues CT-e (a transporter for the CT-e forms).
ALTER TABLE MERVA_VEN.TRANSPORTADORA ADD GERAR_CONHECIMENTO_TRANSPORTE INTEGER;

-- The XML of documents received from the authority's distribution service, by access key (the
-- received-document page's "Exporta").
CREATE TABLE MERVA_FIS.MDE_XMLNFE (
  CHAVE            VARCHAR2(44) PRIMARY KEY,
  ARQUIVO_ZIP_NOME VARCHAR2(100),
  ARQUIVO_XML      BLOB
);
