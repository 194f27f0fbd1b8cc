-- MERVA_FIS: what the kit-mode manager's follow-up work reads besides the send: the companies'
-- billing mail settings (the carriers' e-mail), the CT-e's issue mode and transmitting user, and
-- the EFD item types of materials. The other schemas' part is in merva_*_nativo_operacoes.sql.

-- The billing mailbox of a company. SENHA_FATURAMENTO is a secret: never logged or shown.
ALTER TABLE MERVA_FIS.EMPRESA ADD SMTP VARCHAR2(100);
ALTER TABLE MERVA_FIS.EMPRESA ADD POP3 VARCHAR2(100);
ALTER TABLE MERVA_FIS.EMPRESA ADD PORTA INTEGER;
ALTER TABLE MERVA_FIS.EMPRESA ADD MAIL_FATURAMENTO_SAIDA VARCHAR2(100);
ALTER TABLE MERVA_FIS.EMPRESA ADD SENHA_FATURAMENTO VARCHAR2(100);
ALTER TABLE MERVA_FIS.EMPRESA ADD UTILIZA_AUTENTICACAO_SERVIDOR INTEGER;
ALTER TABLE MERVA_FIS.EMPRESA ADD POSSUI_CONEXAO_SEGURA_SSL INTEGER;

-- The CT-e's issue mode (1 normal; 3 issued in SCAN contingency) and who transmitted it.
ALTER TABLE MERVA_FIS.CTE ADD FORMA_EMISSAO INTEGER;
ALTER TABLE MERVA_FIS.CTE ADD USUARIO_TRANSMISSAO VARCHAR2(30);

-- EFD item types (00 goods for resale, 04 finished product ...).
CREATE TABLE MERVA_FIS.TIPO_ITEM_EFD (
  ID_TIPO_ITEM_EFD INTEGER PRIMARY KEY,
  CODIGO           VARCHAR2(2),
  DESCRICAO        VARCHAR2(60)
);
