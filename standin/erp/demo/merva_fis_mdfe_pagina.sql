-- Manifest 1 carries trip 402: the trip's manifests on the document manager's pages.
UPDATE MERVA_FIS.MDFE SET ID_CTE_VIAGEM = 402 WHERE ID_MDFE = 1;
