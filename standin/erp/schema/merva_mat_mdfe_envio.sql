-- What the observation dialog writes on notes: the outgoing note's observations, and the incoming
-- notes with theirs.

ALTER TABLE MERVA_MAT.NOTA_SAIDA ADD OBSERVACOES_CORPO VARCHAR2(4000);

-- Incoming notes and their additional observations.
CREATE TABLE MERVA_MAT.NOTA_ENTRADA (
  SEQUENCIAL_NOTA_ENTRADA INTEGER PRIMARY KEY,
  ID_NOTA_FISCAL          INTEGER,  -- MERVA_NFE.NOTA_FISCAL
  OBSERVACOES_ADICIONAIS  VARCHAR2(4000)
);
