-- What the kit-mode document manager reads and writes beyond the manifest workspace: its action
-- log, the companies' EPEC settings, the finance parameters it joins and the issue mode of each
-- note. Runs after merva_nfe_mdfe.sql and merva_nfe_nativo.sql (the contingency reasons and the
-- certificate warning window), whose tables it extends.

-- Actions recorded by the document managers (who, when, on which form, what).
CREATE TABLE MERVA.LOG_MERVA (
  USUARIO    VARCHAR2(30),
  DATA       DATE,
  FORM       VARCHAR2(100),
  ACTION     VARCHAR2(100),
  OBSERVACAO VARCHAR2(4000)
);

-- Finance parameters, one row per company.
CREATE TABLE MERVA_FIN.PARAMETROS (
  CODIGO_EMPRESA      INTEGER PRIMARY KEY,
  ENVIAR_EMAIL_BOLETO INTEGER  -- 1: slips go with the invoice e-mail
);

-- ATIVA_CONTROLE_EPEC 1 watches the notes left in EPEC contingency every CONTROLE_EPEC_INTERVALO
-- minutes.
ALTER TABLE MERVA_NFE.PARAMETROS ADD ID_CSRT_RESP_TECNICO VARCHAR2(2);
ALTER TABLE MERVA_NFE.PARAMETROS ADD ENVIA_HASH_RESP_TECNICO INTEGER;
ALTER TABLE MERVA_NFE.PARAMETROS ADD ATIVA_CONTROLE_EPEC INTEGER;
ALTER TABLE MERVA_NFE.PARAMETROS ADD CONTROLE_EPEC_INTERVALO INTEGER;
ALTER TABLE MERVA_NFE.PARAMETROS ADD ARQUIVO_RTM VARCHAR2(255);

-- The note's company and issue mode (1 normal, 4 EPEC, 5 FS-DA, 6 SVC-AN, 7 SVC-RS) with the
-- contingency reason given when it was issued and when it entered contingency (the issue-mode
-- routine writes both; a note back in the normal mode has no contingency time).
ALTER TABLE MERVA_NFE.NOTA_FISCAL ADD CODIGO_EMPRESA INTEGER;
ALTER TABLE MERVA_NFE.NOTA_FISCAL ADD FORMA_EMISSAO INTEGER;
ALTER TABLE MERVA_NFE.NOTA_FISCAL ADD JUSTIFICATIVA_CONTINGENCIA VARCHAR2(256);
ALTER TABLE MERVA_NFE.NOTA_FISCAL ADD DATA_CONTINGENCIA DATE;
