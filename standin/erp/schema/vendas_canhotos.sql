-- Delivery stubs: the stub the customer signed and returned for an outbound note, and the sales
-- parameters of the list of pending stubs printed with the invoicing papers.
ALTER TABLE MERVA_VEN.PARAMETROS ADD CANHOTO_PENDENTE_DIAS INTEGER;         -- days after the exit before a stub is pending
ALTER TABLE MERVA_VEN.PARAMETROS ADD IMPRIME_CANHOTO_PENDENTE_FAT INTEGER;  -- 1: the company's pending stubs are listed

CREATE TABLE MERVA_MAT.NOTA_SAIDA_CANHOTO (
  SEQUENCIAL_NOTA_SAIDA INTEGER NOT NULL,  -- MERVA_MAT.NOTA_SAIDA
  NUMERO_CANHOTO        VARCHAR2(30),      -- the stub's number once it came back
  DATA_RECEBIMENTO      DATE
);
