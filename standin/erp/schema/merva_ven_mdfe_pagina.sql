-- Cargo transhipment of a load list: a romaneio with TRANSBORDO_CARGA 1 carries on the cargo of its
-- master romaneio, whose manifests the MDF-e page shows for it.
ALTER TABLE MERVA_VEN.ROMANEIO ADD TRANSBORDO_CARGA INTEGER;
ALTER TABLE MERVA_VEN.ROMANEIO ADD SEQUENCIAL_ROMANEIO_MESTRE INTEGER;
