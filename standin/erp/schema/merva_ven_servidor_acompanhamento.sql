-- A carrier whose trips are followed by the monitoring system (1): the managers send the trip of
-- each romaneio it carries once its notes are invoiced.
ALTER TABLE MERVA_VEN.TRANSPORTADORA ADD UTILIZA_SISTEMA_MONITORAMENTO INTEGER;
