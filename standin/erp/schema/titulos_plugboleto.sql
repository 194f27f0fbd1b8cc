-- The bank-slip web API (PlugBoleto): the titles' integration ids, the accounts that register their
-- slips there, and the history of every call. Named to run after titulos_boletos.sql, whose tables
-- it extends.

-- The id the API gave the title's slip, and the remittance kind of the account it was sent from.
ALTER TABLE MERVA_FIN.TITULO_RECEBER ADD ID_INTEGRACAO_PLUGBOLETO VARCHAR2(64);
ALTER TABLE MERVA_FIN.TITULO_RECEBER ADD TIPO_REMESSA VARCHAR2(2);

-- The account's slips: TIPO_REMESSA 'SM' made by the system (also when null), 'PM', 'PA' or 'PG'
-- through the API; an account with ID_CONTA_PLUGBOLETO (its id at the API) always goes through
-- it. CONTA_HOMOLOGADA 1: the API's production environment, else its sandbox.
-- TIPO_IMPRESSAO_PLUGBOLETO: the API's print layout (0 its default). HIBRIDO 1: slips with a
-- PIX code.
ALTER TABLE MERVA_FIN.CONTA_CORRENTE ADD TIPO_REMESSA VARCHAR2(2);
ALTER TABLE MERVA_FIN.CONTA_CORRENTE ADD ID_CONTA_PLUGBOLETO VARCHAR2(40);
ALTER TABLE MERVA_FIN.CONTA_CORRENTE ADD CONTA_HOMOLOGADA INTEGER;
ALTER TABLE MERVA_FIN.CONTA_CORRENTE ADD TIPO_IMPRESSAO_PLUGBOLETO INTEGER;
ALTER TABLE MERVA_FIN.CONTA_CORRENTE ADD HIBRIDO INTEGER;

-- The portfolio's protest code as the banks' files and the API take it ('1' calendar days,
-- '3' do not protest).
ALTER TABLE MERVA_FIN.CARTEIRA ADD CODIGO_PROTESTO VARCHAR2(2);

-- One row per call to the API (MERVA_FIN.PKG_HISTORICO_PLUGBOLETO.INSERIR_LOG): what went, what
-- came back, the outcome ('Sucesso', 'Erro' or null) and its message.
CREATE TABLE MERVA_FIN.HISTORICO_PLUGBOLETO (
  ID_HISTORICO_PLUGBOLETO   INTEGER PRIMARY KEY,
  SEQUENCIAL_TITULO_RECEBER INTEGER,
  JSON_ENVIO                CLOB,
  JSON_RETORNO              CLOB,
  RESULTADO                 VARCHAR2(20),
  MENSAGEM                  CLOB,
  USUARIO                   VARCHAR2(30),
  DATA                      DATE
);
CREATE INDEX MERVA_FIN.IX_HISTORICO_PLUGBOLETO_TITULO ON MERVA_FIN.HISTORICO_PLUGBOLETO (SEQUENCIAL_TITULO_RECEBER);
