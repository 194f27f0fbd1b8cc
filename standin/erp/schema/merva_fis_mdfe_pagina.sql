-- What the MDF-e page of the kit-mode manager reads beyond the manifest workspace: the CT-e trip a
-- manifest was issued for, through which the trip page shows its manifests.
ALTER TABLE MERVA_FIS.MDFE ADD ID_CTE_VIAGEM INTEGER;
