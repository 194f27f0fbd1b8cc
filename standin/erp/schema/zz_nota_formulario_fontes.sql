-- What the layouts of notes on pre-printed forms print beyond the note's own columns: the layout
-- of an entry category, the order's payment condition and currency, the items' VAT, the export
-- sales order of a foreign sale, the order behind a returned note, and the VAT-withholding
-- receipts of the Paraguayan branch.

ALTER TABLE MERVA_MAT.CATEGORIA_NOTA_ENTRADA ADD ID_LAYOUT_NOTA_FISCAL INTEGER;

-- TIPO_CONDICAO 0: cash; anything else: credit, in the instalments' days.
CREATE TABLE MERVA_VEN.CONDICAO_PAGAMENTO (
  SEQUENCIAL_CONDICAO_PAGAMENTO INTEGER PRIMARY KEY,
  DESCRICAO                     VARCHAR2(60),
  TIPO_CONDICAO                 INTEGER
);
CREATE TABLE MERVA_VEN.PARCELA_CONDICAO_PAGAMENTO (
  SEQUENCIAL_CONDICAO_PAGAMENTO INTEGER NOT NULL,
  NUMERO_PARCELA                INTEGER NOT NULL,
  DIAS                          INTEGER
);

-- Incoterms and the export sales order a foreign sale's orders belong to.
CREATE TABLE MERVA_VEN.INCOTERMS (
  ID_INCOTERMS INTEGER PRIMARY KEY,
  CODIGO       VARCHAR2(3),
  DESCRICAO    VARCHAR2(60)
);
CREATE TABLE MERVA_VEN.ORDEM_VENDA (
  ID_ORDEM_VENDA                INTEGER PRIMARY KEY,
  DESCRICAO                     VARCHAR2(60),
  NUMERO_REFERENCIA_FRIGORIFICO VARCHAR2(30),
  VALOR_ADIANTAMENTO            REAL,
  NOME_NAVIO                    VARCHAR2(60),
  ID_INCOTERMS                  INTEGER,
  NUMERO_CONTAINER              VARCHAR2(30),
  NUMERO_INVOICE                VARCHAR2(30)
);

-- ID_INDICE: the order's currency (1 guaraní, 2 US dollar, 3 real; null: the local currency).
ALTER TABLE MERVA_VEN.PEDIDO ADD SEQUENCIAL_CONDICAO_PAGAMENTO INTEGER;
ALTER TABLE MERVA_VEN.PEDIDO ADD ID_INDICE INTEGER;
ALTER TABLE MERVA_VEN.PEDIDO ADD ID_ORDEM_VENDA INTEGER;

-- The order whose goods a return occurrence brought back.
ALTER TABLE MERVA_VEN.BOLETIM_OCORRENCIA_DEV ADD SEQUENCIAL_PEDIDO INTEGER;

-- The item's VAT rate (0 exempt, 5 or 10) and the tax it carries.
ALTER TABLE MERVA_NFE.ITEM_NOTA ADD ALIQUOTA_IVA REAL;
ALTER TABLE MERVA_NFE.ITEM_NOTA ADD VALOR_IVA REAL;

-- A VAT-withholding receipt handed to a supplier, under the company's stamp (timbrado).
CREATE TABLE MERVA_FIS.PARAMETROS_RETENCAO_IVA (
  CODIGO_EMPRESA      INTEGER PRIMARY KEY,
  NUMERO_TIMBRADO     VARCHAR2(20),
  VALIDADE_TIMBRADO   DATE,
  PERCENTUAL_RETENCAO REAL
);
CREATE TABLE MERVA_FIS.COMPROVANTE_RETENCAO_IVA (
  ID_COMPROVANTE_RETENCAO_IVA    INTEGER PRIMARY KEY,
  ID_RELACIONAMENTO_RETENCAO_IVA INTEGER NOT NULL,
  CODIGO_EMPRESA                 INTEGER,
  NUMERO_COMPROVANTE             VARCHAR2(20),
  DATA_EMISSAO                   DATE,
  ID_ENTIDADE_FORNECEDOR         INTEGER,
  NUMERO_NOTA_FORNECEDOR         VARCHAR2(20),
  VALOR_BASE                     REAL,
  VALOR_IVA                      REAL,
  VALOR_RETENCAO                 REAL,
  ID_INDICE                      INTEGER
);
