-- MERVA_MAT: the outbound status of an outgoing note (G waiting for approval, I approved), read by
-- the trip-monitoring pass, and the EFD item type of a material.

ALTER TABLE MERVA_MAT.NOTA_SAIDA ADD SITUACAO VARCHAR2(1);
ALTER TABLE MERVA_MAT.MATERIAL ADD ID_TIPO_ITEM_EFD INTEGER;

-- 1: the material is a virtual composition (MERVA_MAT.COMPOSICAO_VIRTUAL reads it).
ALTER TABLE MERVA_MAT.MATERIAL ADD COMPOSICAO_VIRTUAL INTEGER;
