-- MERVA_FIN: finance.

-- Account and collection kind pairs whose bank-slip printing has been approved.
CREATE TABLE MERVA_FIN.HOMOLOGACAO_BOLETO (
  ID_ESPECIE_COBRANCA       INTEGER NOT NULL,
  SEQUENCIAL_CONTA_CORRENTE INTEGER NOT NULL
);
