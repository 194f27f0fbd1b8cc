-- What the manager's own reports read besides the documents' rows: the value of the document a
-- substitute CT-e replaces (shown on the DACTE conference copy) and the traceability lines that
-- close the delivery receipts.

ALTER TABLE MERVA_FIS.CTE ADD CTESUB_VALOR_DOCUMENTO REAL;

-- The traceability lines of an order as shipped: each product with the lot it came from, the
-- establishment's SIF, production and expiry dates, quantity and weight.
CREATE TABLE MERVA_VEN.PEDIDO_RASTREABILIDADE (
  ID_PEDIDO_RASTREABILIDADE INTEGER PRIMARY KEY,
  SEQUENCIAL_PEDIDO         INTEGER NOT NULL,  -- MERVA_VEN.PEDIDO
  CODIGO_MATERIAL           INTEGER,           -- MERVA_MAT.MATERIAL
  LOTE                      VARCHAR2(30),
  SIF                       VARCHAR2(10),
  DATA_PRODUCAO             DATE,
  DATA_VALIDADE             DATE,
  QUANTIDADE                REAL,
  PESO                      REAL
);
