-- The approved slip configurations (their keys, the differences an audit found, the history of the
-- key writes) and the outside slip component's receipt of a bank. Named to run after
-- titulos_boletos.sql, whose tables it extends.

-- One row per account and collection kind (the table: merva_fin.sql). HOMOLOGADO 0 or null: in
-- homologation, every audited slip writes its key; any other value: approved, every audited slip
-- is compared with the key. CHAVE_BOLETO: the slip's 58 configuration values joined by '|',
-- scrambled. VERSAO_CHAVE_BOLETO: the key's layout (null or 0 read as 1).
ALTER TABLE MERVA_FIN.HOMOLOGACAO_BOLETO ADD ID_HOMOLOGACAO_BOLETO INTEGER;
ALTER TABLE MERVA_FIN.HOMOLOGACAO_BOLETO ADD HOMOLOGADO INTEGER;
ALTER TABLE MERVA_FIN.HOMOLOGACAO_BOLETO ADD CHAVE_BOLETO CLOB;
ALTER TABLE MERVA_FIN.HOMOLOGACAO_BOLETO ADD DATA_CHAVE_BOLETO DATE;
ALTER TABLE MERVA_FIN.HOMOLOGACAO_BOLETO ADD USUARIO_CHAVE_BOLETO VARCHAR2(30);
ALTER TABLE MERVA_FIN.HOMOLOGACAO_BOLETO ADD VERSAO_CHAVE_BOLETO INTEGER;
CREATE UNIQUE INDEX MERVA_FIN.UK_HOMOLOGACAO_BOLETO ON MERVA_FIN.HOMOLOGACAO_BOLETO (SEQUENCIAL_CONTA_CORRENTE, ID_ESPECIE_COBRANCA);

-- What an audit of an approved account found for one title: the label of each value that differs
-- from the key, with its old and new text. Every desktop writes here; an audit replaces only the
-- rows of its own account, collection kind and title.
CREATE TABLE MERVA_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO (
  SEQUENCIAL_CONTA_CORRENTE INTEGER NOT NULL,
  ID_ESPECIE_COBRANCA       INTEGER NOT NULL,
  SEQUENCIAL_TITULO_RECEBER INTEGER NOT NULL,
  CAMPO_ALTERADO            VARCHAR2(100),
  VALOR_ANTIGO              VARCHAR2(4000),
  VALOR_NOVO                VARCHAR2(4000)
);
CREATE INDEX MERVA_FIN.IX_DIVERGENCIA_HOMOLOGACAO_TIT ON MERVA_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO (SEQUENCIAL_TITULO_RECEBER);

-- Every key write: TIPO 'B' (a slip wrote the key of an account in homologation).
CREATE TABLE MERVA_FIN.HISTORICO_HOMOLOGACAO (
  ID_HISTORICO_HOMOLOGACAO  INTEGER PRIMARY KEY,
  SEQUENCIAL_CONTA_CORRENTE INTEGER,
  ID_ESPECIE_COBRANCA       INTEGER,
  TIPO                      VARCHAR2(1),
  SEQUENCIAL_TITULO_RECEBER INTEGER,
  USUARIO                   VARCHAR2(30),
  DATA                      DATE
);
CREATE SEQUENCE MERVA_FIN.SQ_HISTORICO_HOMOLOGACAO START WITH 1;

-- The HTML receipt the outside slip component prints for the bank's slips (null: its own layout).
ALTER TABLE MERVA_FIN.BANCO ADD HTML_BOLETO_COBREBEMX CLOB;
