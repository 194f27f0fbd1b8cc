-- MERVA_MAT: the weights and volumes of an outgoing note, which a Ravex billed trip and its
-- deliveries add up, and the return notes (a romaneio with a returned note is no billed trip).
ALTER TABLE MERVA_MAT.NOTA_SAIDA ADD PESO_BRUTO REAL;
ALTER TABLE MERVA_MAT.NOTA_SAIDA ADD PESO_LIQUIDO REAL;
ALTER TABLE MERVA_MAT.NOTA_SAIDA ADD VOLUMES REAL;

CREATE TABLE MERVA_MAT.NOTA_DEVOLUCAO (
  ID_NOTA_DEVOLUCAO     INTEGER PRIMARY KEY,
  SEQUENCIAL_NOTA_SAIDA INTEGER NOT NULL,  -- the note returned
  DATA_DEVOLUCAO        DATE
);
