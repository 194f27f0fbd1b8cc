-- MERVA_FIS: CT-e categories, CT-e receivables and the fuel-supply orders of trips.

-- DOCUMENTO_MANUAL 1: a category of documents typed by hand, not issued.
-- DOCUMENTO_EMITIDO_FORA_SISTEMA 1: documents issued outside the system.
CREATE TABLE MERVA_FIS.CATEGORIA_CTE (
  ID_CATEGORIA_CTE               INTEGER PRIMARY KEY,
  DESCRICAO                      VARCHAR2(60) NOT NULL,
  DOCUMENTO_MANUAL               INTEGER,
  DOCUMENTO_EMITIDO_FORA_SISTEMA INTEGER
);

ALTER TABLE MERVA_FIS.CTE ADD ID_CATEGORIA_CTE INTEGER;

CREATE TABLE MERVA_FIS.CTE_TITULO_RECEBER (
  ID_CTE                    INTEGER NOT NULL,
  SEQUENCIAL_TITULO_RECEBER INTEGER NOT NULL
);

-- A fuel-supply order of a trip: at a supplier, for a vehicle, a fuel and a quantity (or a full
-- tank). Cancelled orders carry the date and user; orders already billed, their inbound note.
CREATE TABLE MERVA_FIS.CTE_VIAGEM_ABASTECIMENTO (
  ID_CTE_VIAGEM_ABASTECIMENTO INTEGER PRIMARY KEY,
  ID_CTE_VIAGEM               INTEGER NOT NULL,
  CODIGO_ORDEM                INTEGER NOT NULL,
  CODIGO_FORNECEDOR           INTEGER,  -- MERVA_MAT.FORNECEDOR
  CODIGO_VEICULO              INTEGER,  -- MERVA_FRO.EQUIPAMENTO
  CODIGO_MATERIAL             INTEGER,  -- MERVA_MAT.MATERIAL: the fuel
  ID_ENTIDADE_GERENCIADORA    INTEGER,  -- MERVA_VEN.ENTIDADE: the fuel-card manager
  COMPLETAR_TANQUE            INTEGER,  -- 1: fill the tank
  QUANTIDADE_LITROS           REAL,
  DATA_CANCELAMENTO           DATE,
  USUARIO_CANCELAMENTO        VARCHAR2(30),
  SEQUENCIAL_NOTA_ENTRADA     INTEGER
);
