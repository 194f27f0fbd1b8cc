-- MERVA_FIS: the accounting inconsistencies that a failed online posting records, for the user to
-- see in the error dialog's list.
CREATE TABLE MERVA_FIS.INCONSISTENCIA_CONTABILIZACAO (
  CODIGO_EMPRESA INTEGER,
  DATA           DATE,
  CHAVE          VARCHAR2(100),  -- the posting's key
  ESPECIE        VARCHAR2(10),   -- kind of document
  DOCUMENTO      VARCHAR2(30),
  DESCRICAO_ERRO VARCHAR2(4000)
);
