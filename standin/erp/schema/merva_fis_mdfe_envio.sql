-- What the document managers read and write when they build, send and store a manifest beyond the
-- manifest workspace, and the CT-e columns of their TX2 storage and observation dialog. The other
-- schemas' part is in merva_mat_mdfe_envio.sql, merva_nfe_mdfe_envio.sql and
-- merva_ven_mdfe_envio.sql; the loading municipalities in views_mdfe_envio.sql.

-- The manifest's issue mode (FORMA_EMISSAO) with the date and reason of a contingency issue, who
-- transmitted it, the TX2 and the authorised XML, and the authority's answers to the send, the
-- cancellation and the closing.
ALTER TABLE MERVA_FIS.MDFE ADD CONTINGENCIA_DATA DATE;
ALTER TABLE MERVA_FIS.MDFE ADD CONTINGENCIA_JUSTIFICATIVA VARCHAR2(256);
ALTER TABLE MERVA_FIS.MDFE ADD USUARIO_TRANSMISSAO VARCHAR2(30);
ALTER TABLE MERVA_FIS.MDFE ADD ARQUIVO_TX2 CLOB;
ALTER TABLE MERVA_FIS.MDFE ADD ARQUIVO_MDFE CLOB;
ALTER TABLE MERVA_FIS.MDFE ADD DATA_AUTORIZACAO DATE;
ALTER TABLE MERVA_FIS.MDFE ADD NUMERO_PROTOCOLO VARCHAR2(20);
ALTER TABLE MERVA_FIS.MDFE ADD DATA_CANCELAMENTO DATE;
ALTER TABLE MERVA_FIS.MDFE ADD USUARIO_CANCELAMENTO VARCHAR2(30);
ALTER TABLE MERVA_FIS.MDFE ADD XML_CANCELAMENTO CLOB;
ALTER TABLE MERVA_FIS.MDFE ADD NUMERO_PROTOCOLO_CANCELAMENTO VARCHAR2(20);
ALTER TABLE MERVA_FIS.MDFE ADD JUSTIFICATIVA_CANCELAMENTO VARCHAR2(255);
ALTER TABLE MERVA_FIS.MDFE ADD DATA_ENCERRAMENTO DATE;
ALTER TABLE MERVA_FIS.MDFE ADD NUMERO_PROTOCOLO_ENCERRAMENTO VARCHAR2(20);
ALTER TABLE MERVA_FIS.MDFE ADD USUARIO_ENCERRAMENTO VARCHAR2(30);

-- The registered events as stored and mailed (procEventoMDFe: the signed event with the
-- authority's answer): the cancellation's is XML_CANCELAMENTO above, the closing's here, and each
-- driver inclusion's with the driver row it added.
ALTER TABLE MERVA_FIS.MDFE ADD XML_ENCERRAMENTO CLOB;
ALTER TABLE MERVA_FIS.MDFE_MOTORISTA ADD XML_INCLUSAO CLOB;

-- Batch numbers of the MDF-e sends (idLote).
CREATE SEQUENCE MERVA_FIS.SQ_MDFE_NUMERO_LOTE START WITH 1;

-- The TX2 a CT-e was sent as, and its free observations (the observation dialog).
ALTER TABLE MERVA_FIS.CTE ADD ARQUIVO_TX2 CLOB;
ALTER TABLE MERVA_FIS.CTE ADD OBSERVACOES_GERAIS VARCHAR2(4000);
