-- Company 2 works through the fiscal-document server (MENSAGEIRO "M"). Its manifest 2 ("002"
-- series) is released for issue as the workspace does it, so that the server-mode manager has a
-- manifest in typing to send. Runs after zz_mdfe_liberacao.sql (file-name order).
BEGIN MERVA_FIS.PKG_MDFE.FECHAR_REABRIR_MDFE(12); END;
