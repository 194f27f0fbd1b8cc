-- MERVA_FIN: the customers, as the sales screens name them: the entity, the main address, the billing
-- address (used on slips when it has one) and the customer's own daily interest.
CREATE TABLE MERVA_FIN.CLIENTE (
  CODIGO_CLIENTE         INTEGER PRIMARY KEY,  -- MERVA_VEN.ENTIDADE.CODIGO_ENTIDADE
  ID_ENTIDADE            INTEGER,
  RAZAO_SOCIAL           VARCHAR2(100),
  ENDERECO               VARCHAR2(100),
  NUMERO                 VARCHAR2(10),
  CIDADE                 VARCHAR2(60),
  UF                     VARCHAR2(2),
  ENDERECO_COBRANCA      VARCHAR2(100),
  NUMERO_COBRANCA        VARCHAR2(10),
  BAIRRO_COBRANCA        VARCHAR2(60),
  CEP_COBRANCA           VARCHAR2(9),
  UTILIZA_MORA_PROPRIA   INTEGER,
  PERCENTUAL_MORA_DIARIA REAL
);
