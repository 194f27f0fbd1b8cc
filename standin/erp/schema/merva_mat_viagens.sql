-- MERVA_MAT: the states of an outgoing note, its own and its recipient's (its total,
-- VALOR_TOTAL, comes with titulos_boletos.sql).
ALTER TABLE MERVA_MAT.NOTA_SAIDA ADD UF VARCHAR2(2);
ALTER TABLE MERVA_MAT.NOTA_SAIDA ADD UF_DEST VARCHAR2(2);
