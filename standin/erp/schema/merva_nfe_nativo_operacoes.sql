-- MERVA_NFE: the note's recipient entity and carrier, whose billing addresses receive its e-mail.

ALTER TABLE MERVA_NFE.NOTA_FISCAL ADD ID_ENTIDADE_DEST INTEGER;           -- MERVA_VEN.ENTIDADE
ALTER TABLE MERVA_NFE.NOTA_FISCAL ADD SEQUENCIAL_TRANSPORTADORA INTEGER;  -- the carrier's entity code
