-- MERVA_FIS: the outgoing note an order of a CT-e trip carries (a CT-e covers the notes of its
-- trip's orders).
ALTER TABLE MERVA_FIS.CTE_VIAGEM_PEDIDO ADD SEQUENCIAL_NOTA_SAIDA INTEGER;  -- MERVA_MAT.NOTA_SAIDA
