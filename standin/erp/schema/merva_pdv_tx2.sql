-- Point-of-sale coupon items: the reduction, substitution and IPI data the coupon's TX2 carries,
-- and the company's tax regime (CRT: 1 simplified, 3 normal; null read as normal).
ALTER TABLE MERVA_PDV.CUPOM_ITEM ADD ICMS_REDUCAO_BC REAL;
ALTER TABLE MERVA_PDV.CUPOM_ITEM ADD ICMS_ST_MVA REAL;
ALTER TABLE MERVA_PDV.CUPOM_ITEM ADD ICMS_ST_BASE REAL;
ALTER TABLE MERVA_PDV.CUPOM_ITEM ADD ICMS_ST_ALIQUOTA REAL;
ALTER TABLE MERVA_PDV.CUPOM_ITEM ADD ICMS_ST_VALOR REAL;
ALTER TABLE MERVA_PDV.CUPOM_ITEM ADD IPI_CST VARCHAR2(2);
ALTER TABLE MERVA_PDV.CUPOM_ITEM ADD IPI_ALIQUOTA REAL;
ALTER TABLE MERVA_PDV.PARAMETRO_EMPRESA ADD REGIME_TRIBUTARIO INTEGER;

-- A sale delivered to a rural property: the document's recipient address is the property's, and
-- its CNPJ (a property may have its own) identifies the recipient.
CREATE TABLE MERVA_PDV.PROPRIEDADE_RURAL (
  ID_PROPRIEDADE_RURAL INTEGER PRIMARY KEY,
  DESCRICAO            VARCHAR2(100),
  CNPJ                 VARCHAR2(18),
  ENDERECO             VARCHAR2(100),
  NUMERO               VARCHAR2(10),
  BAIRRO               VARCHAR2(60),
  CIDADE               VARCHAR2(60),
  UF                   VARCHAR2(2)
);
ALTER TABLE MERVA_PDV.CUPOM ADD ID_PROPRIEDADE_RURAL INTEGER;

-- The client's address complement, telephone and SUFRAMA registration (Manaus free-trade zone).
ALTER TABLE MERVA_PDV.CLIENTE ADD COMPLEMENTO VARCHAR2(60);
ALTER TABLE MERVA_PDV.CLIENTE ADD FONE VARCHAR2(20);
ALTER TABLE MERVA_PDV.CLIENTE ADD SUFRAMA VARCHAR2(9);

-- The natures of operation (CFOP) the coupon's items name, with their names: the coupon's nature
-- is the code and name of the one whose items total the most (VALOR_TOTAL of the item).
CREATE TABLE MERVA_PDV.NATUREZA_OPERACAO (
  CODIGO_NATUREZA_OPERACAO VARCHAR2(4) PRIMARY KEY,
  DESCRICAO                VARCHAR2(150)
);
ALTER TABLE MERVA_PDV.CUPOM_ITEM ADD VALOR_TOTAL REAL;

-- TIPO_PAGAMENTO 3: a card (credit or debit) typed at the till; its receipts carry the card's brand.
-- The coupon's own description of a payment of code 99 ("Outros"), as the till asked for it.
ALTER TABLE MERVA_PDV.FORMA_PAGAMENTO ADD TIPO_PAGAMENTO INTEGER;
ALTER TABLE MERVA_PDV.CUPOM ADD DESC_MEIO_PAGAMENTO_SEFAZ VARCHAR2(60);
