-- The e-mail of an entity (the manifest's emitter sends it in the manifest).
ALTER TABLE MERVA_VEN.ENTIDADE ADD EMAIL VARCHAR2(100);
