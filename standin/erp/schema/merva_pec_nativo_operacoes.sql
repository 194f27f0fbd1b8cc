-- MERVA_PEC: whether a company's cattle purchase orders must carry their ICMS collection guides,
-- and the guides of each order.

CREATE TABLE MERVA_PEC.PARAMETRO_ORDEM_COMPRA_GADO (
  CODIGO_EMPRESA             INTEGER PRIMARY KEY,
  INFORMAR_GUIA_RECOLHIMENTO INTEGER  -- 1 the orders carry their guides
);

CREATE TABLE MERVA_PEC.ORDEM_COMPRA_GUIA_REC_ICMS (
  ID_ORDEM_COMPRA_GUIA_REC_ICMS INTEGER PRIMARY KEY,
  ID_ORDEM_COMPRA_GADO          INTEGER NOT NULL,
  NUMERO_GUIA                   VARCHAR2(30)
);
