-- What the documents button reads to choose the duplicate query of a meat-packing or soap company
-- (business branch "FRIG" or "SOAP"): the load list's distribution kind, which representatives are
-- customers themselves (a dealer buying on his own account) and their commission's composition,
-- and which customers are dealers. Runs after the files that create these tables.
ALTER TABLE MERVA_VEN.ROMANEIO ADD DISTRIBUIR VARCHAR2(1);        -- 'C': distributed through a dealer
ALTER TABLE MERVA_FIN.REPRESENTANTE ADD CODIGO_CLIENTE INTEGER;   -- the customer the representative is
ALTER TABLE MERVA_FIN.REPRESENTANTE ADD COMPOSICAO_COMISSAO VARCHAR2(1); -- 'R': a dealer's own resale
ALTER TABLE MERVA_FIN.CLIENTE ADD MARCHANT INTEGER;               -- 1: the customer is a dealer
