-- Runs after every other demo file (file-name order): a release reads the emitter, its state
-- and the manifest's rows those files insert.
-- Manifest 107 is released for issue as the workspace does it: its key holds this month and a
-- random code.
BEGIN MERVA_FIS.PKG_MDFE.FECHAR_REABRIR_MDFE(7); END;
