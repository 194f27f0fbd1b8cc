-- Cargo-insurance endorsement of CT-e: the insurer's web-service account and the CT-e's
-- authorised and cancellation XML that go to it. Named to run after merva_fis_mdfe.sql and the
-- other files of the tables it extends.

-- UTILIZA_WEB_SERVICE 1: the insurer endorses through its web service, with the carrier's code
-- CODIGO_ATM and the account USUARIO_WEB_SERVICE / SENHA_WEB_SERVICE (a secret).
ALTER TABLE MERVA_FIS.SEGURADORA ADD UTILIZA_WEB_SERVICE INTEGER;
ALTER TABLE MERVA_FIS.SEGURADORA ADD CODIGO_ATM VARCHAR2(30);
ALTER TABLE MERVA_FIS.SEGURADORA ADD USUARIO_WEB_SERVICE VARCHAR2(100);
ALTER TABLE MERVA_FIS.SEGURADORA ADD SENHA_WEB_SERVICE VARCHAR2(100);

-- SITUACAO_AVERBACAO: 'A' endorsed, 'P' pending (null reads 'P'), 'C' endorsement cancelled.
ALTER TABLE MERVA_FIS.CTE_SEGURO ADD SITUACAO_AVERBACAO VARCHAR2(1);

ALTER TABLE MERVA_FIS.CTE ADD ARQUIVO_CTE CLOB;
ALTER TABLE MERVA_FIS.CTE ADD XML_CANCELAMENTO CLOB;
