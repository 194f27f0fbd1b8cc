-- The server-mode manager's number disabling and EPEC list: the accepted ranges of NF-e and NFS-e
-- numbers with their protocol (and, through the kit, the disabling XML), and the NFS-e series of
-- a company's sales parameters (the NFS-e history lists the ranges of that series).
CREATE TABLE MERVA_MAT.INUTILIZACAO_NFE (
  ID_INUTILIZACAO_NFE INTEGER PRIMARY KEY,
  SERIE               VARCHAR2(3),
  NUMERO_INICIAL      INTEGER,
  NUMERO_FINAL        INTEGER,
  MOTIVO              VARCHAR2(255),
  DATA_CRIACAO        DATE,
  USUARIO_CRIACAO     VARCHAR2(30),
  CODIGO_EMPRESA      INTEGER,
  NUMERO_PROTOCOLO    VARCHAR2(60),
  INDICADOR_OPERACAO  INTEGER,        -- 0 inbound, 1 outbound
  XML                 CLOB
);
CREATE SEQUENCE MERVA_MAT.SQ_INUTILIZACAO_NFE START WITH 1;

ALTER TABLE MERVA_VEN.PARAMETROS ADD SERIE_NFSE VARCHAR2(3);
