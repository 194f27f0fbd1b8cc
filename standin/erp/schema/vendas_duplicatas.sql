-- What the documents button reads to choose the duplicate query of a meat-packing or soap company
-- (business branch "FRIG" or "SOAP"): the load list's dealer and distribution kind, and which
-- customers are dealers.
ALTER TABLE MERVA_VEN.ROMANEIO ADD MARCHANT INTEGER;       -- MERVA_FIN.CLIENTE whose load it is; 0 or null: none
ALTER TABLE MERVA_VEN.ROMANEIO ADD DISTRIBUIR VARCHAR2(1); -- 'C': distributed through a dealer
ALTER TABLE MERVA_FIN.CLIENTE ADD MARCHANT INTEGER;        -- 1: the customer is a dealer
